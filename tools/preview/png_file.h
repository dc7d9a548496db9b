#pragma once
// Writing one PNG image row by row: 8-bit grey, its resolution recorded, so
// that it prints at the size of the paper.
#include <cstdint>

#include "tools/preview/output_file.h"
#include "tools/preview/row_deflate.h"

namespace tav::preview {

class PngFile {
public:
    PngFile(OutputFile& file, int width, int height, double dpi);

    void rows(const uint8_t* pixels, int count);  // `count` rows of `width` pixels
    void repeatRow(int times);                    // the last row again
    void finish();                                // raises PreviewError unless all rows came

private:
    void chunk(const char* type, const std::string& data);
    void flushImageData(bool all);

    OutputFile& file_;
    int width_, height_;
    int rowsWritten_ = 0;
    RowDeflater deflater_;
};

}  // namespace tav::preview
