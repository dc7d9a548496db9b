#pragma once
// The register of code positions: the number on row 12 of the error screen,
// finer than the step, that tells which operation failed. Every operation
// that raises ProgramError names its position here, and no two operations
// share a number.
//
// The thousands tell the part of the program: 0 a failure outside every named
// operation, 4 the bar code, 5 the companion files, 8 the printer port, 9 the
// platform's files, process and routine engine (91 to 93 headless, 94 to 96
// Linux).
#include <array>
#include <string_view>

namespace tav {

// X(name, number): one row per operation.
#define TAV_CODE_POSITIONS(X)                                                                                         \
    X(unexpectedFailure, 0)           /* the main loop: a failure no operation raised (no memory, a library fault) */ \
    X(barCodeSize, 4201)              /* the bar code size is outside 1 to 5 */                                       \
    X(barCodeWidth, 4202)             /* the bar code is wider than 65,535 columns */                                 \
    X(imageOpen, 5101)                /* a memory-image file: opening it */                                           \
    X(imageHeader, 5102)              /* a memory-image file: the file ends inside its header */                      \
    X(imageMark, 5103)                /* a memory-image file: its first byte is not the mark */                       \
    X(imageFit, 5104)                 /* a memory-image file: its data runs past the end of memory */                 \
    X(imageData, 5105)                /* a memory-image file: the file ends inside its data */                        \
    X(printerOpen, 8001)              /* the printer port: opening the destination */                                 \
    X(printerWrite, 8002)             /* the printer port: a write refused */                                         \
    X(printerStatus, 8003)            /* the printer port: the driver's status reports a fault */                     \
    X(printerTimeout, 8004)           /* the printer port: no byte accepted in time */                                \
    X(printerHangUp, 8005)            /* the printer port: the device went away */                                    \
    X(printerConnect, 8006)           /* the printer port: connecting to a network printer or a CUPS server */        \
    X(printerJob, 8007)               /* the printer port: a CUPS queue refuses or loses the job */                   \
    X(printerSetting, 8008)           /* the printer port: the destination is none it knows */                        \
    X(printerNotTaken, 8009)          /* the printer port: bytes sent while no run holds the printer */               \
    X(printerStopped, 8010)           /* the printer port: a wait on the printer given up by the user */              \
    X(printerMedia, 8011)             /* the printer port: the label does not fit the media, or no such media */      \
    X(printerState, 8012)             /* the printer port: the printer reports it cannot print */                     \
    X(headlessPrinterFault, 9001)     /* headless printer: the armed fault */                                         \
    X(headlessPrinterTaking, 9002)    /* headless printer: the armed fault when a run takes it */                     \
    X(headlessPrinterNotTaken, 9003)  /* headless printer: bytes sent while no run holds it */                        \
    X(headlessPrinterStopped, 9004)   /* headless printer: a wait given up at the run's word */                       \
    X(headlessRecordFileOpen, 9101)   /* headless files: opening a record file */                                     \
    X(headlessInputFileOpen, 9102)    /* headless files: opening a file for reading */                                \
    X(headlessInputFileMissing, 9103) /* headless files: no such file to read */                                      \
    X(headlessRestart, 9201)          /* headless process: running the program afresh */                              \
    X(headlessNoRoutine, 9301)        /* headless routine engine: there is none */                                    \
    X(fileOpen, 9401)                 /* Linux files: opening */                                                      \
    X(fileRead, 9402)                 /* Linux files: reading */                                                      \
    X(fileName, 9403)                 /* Linux files: a name that is not a plain file name */                         \
    X(fileKind, 9404)                 /* Linux files: not a regular file */                                           \
    X(routineEngine, 9501)            /* routine engine: setting it up */                                             \
    X(routineCall, 9502)              /* routine engine: a companion routine stopped */                               \
    X(routineMemory, 9503)            /* routine engine: no memory for the emulator */                                \
    X(routineHelper, 9504)            /* routine engine: the search helper failed or could not start */               \
    X(restart, 9601)                  /* Linux process: running the program afresh */

namespace pos {

#define TAV_CODE_POSITION_CONSTANT(name, number) inline constexpr long name = number;
TAV_CODE_POSITIONS(TAV_CODE_POSITION_CONSTANT)
#undef TAV_CODE_POSITION_CONSTANT

struct CodePosition {
    std::string_view name;
    long number;
};

#define TAV_CODE_POSITION_ROW(name, number) CodePosition{#name, number},
inline constexpr std::array registered{TAV_CODE_POSITIONS(TAV_CODE_POSITION_ROW)};
#undef TAV_CODE_POSITION_ROW

}  // namespace pos

}  // namespace tav
