#pragma once
// The program's whole state, owned by the main loop.
#include <string>

#include "platform/devices.h"
#include "screens/state/print_run_state.h"
#include "screens/state/product_database_state.h"
#include "subsystems/barcode/code39_table.h"
#include "subsystems/labels/label_options.h"
#include "subsystems/labels/label_request.h"
#include "subsystems/ui/screen_kit.h"

namespace tav {

// The main menu's items, in their order on the row.
enum class MenuChoice { keyboardFlow = 1, databaseFlow, quit };

class Session {
public:
    explicit Session(Platform& platform) : platform(platform), kit(platform) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Platform& platform;
    ScreenKit kit;
    LabelOptions options;
    LabelRequest request;
    MenuChoice menuChoice = MenuChoice::keyboardFlow;
    Code39Table code39;
    PrintRunState run;
    ProductDatabaseState database;
    int runningStep = 0;  // number of the step the loop is running

    // Closes the product file, the only data file the program opens. The
    // printer needs no closing: every label is delivered when it ends.
    void closeAllFiles();
};

}  // namespace tav
