/*
 * Turns the options of a database run into label runs whose text lines come from a product set.
 * The set's files are looked for, the code or list is read into runs without text, the search
 * helper is found, the set is opened, and the texts are filled in; the first step to fail ends the
 * work. A refusal leaves its messages in the result, with no runs and a status other than 0.
 * takeDatabaseOperands sorts the operands into the options used here, so it has to run first.
 */
#include "tools/print/database_mode.h"

#include <cstring>

#include "base/message_text.h"
#include "base/program_error.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/sandboxed_far_caller.h"
#include "tools/csv/csv_list_file.h"
#include "tools/print/delivery_list.h"
#include "tools/print/delivery_products.h"
#include "tools/print/product_set.h"

// Where the search helper lies in the build tree, from this program's folder.
#ifndef TAVOMIRE_PRINT_HELPER_FOLDER
#define TAVOMIRE_PRINT_HELPER_FOLDER "."
#endif

namespace tav::print {

namespace {

// One name gives "a", two give "a and b", three "a, b and c"; no names give an empty text.
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Drops the runs already gathered, so that a refused list does not come back in part; the messages
// stay.
DatabaseRuns refused(DatabaseRuns result, int status) {
    result.status = status;
    result.runs.clear();
    return result;
}

// The runs as the command line or the list gives them, text lines empty.
bool readRuns(const PrintOptions& options, const Code39Table& table, DatabaseRuns& result) {
    if (!options.listPath) {
        LabelLine line;
        const std::vector<std::string> problems = checkDeliveryCode(options.code, options.defaults, table, line);
        result.messages.insert(result.messages.end(), problems.begin(), problems.end());
        if (problems.empty()) result.runs.push_back(std::move(line));
        return problems.empty();
    }
    const std::string& path = *options.listPath;
    const std::string shownPath = path == "-" ? "standard input" : quotedForMessage(path, 200);
    DeliveryListReader reader(options.defaults, table);
    // A file that cannot be read shows as an errno value here; problems in the list itself surface
    // in finish() as a ListError that carries them.
    if (const int error = csv::readListFile(path, reader); error != 0) {
        result.messages.push_back("cannot read " + shownPath + ": " + std::strerror(error));
        return false;
    }
    try {
        result.runs = reader.finish();
    } catch (const csv::ListError& e) {
        for (const std::string& problem : e.problems) result.messages.push_back(shownPath + ": " + problem);
        return false;
    }
    return true;
}

}  // namespace

DatabaseRuns collectDatabaseRuns(const PrintOptions& options, uint32_t memoryTop, const Code39Table& table) {
    DatabaseRuns result;
    // An empty name means the current directory. The option itself must be set, as it is
    // dereferenced here.
    const std::string directory = options.databaseDirectory->empty() ? "." : *options.databaseDirectory;
    const std::string shownSet = "the product set in " + quotedForMessage(directory, 200);
    try {
        LinuxFileSystem files(directory);
        // Checked before the set is opened, so the message can list what is absent and what this
        // memoryTop needs.
        if (const std::vector<std::string> missing = ProductSet::missingFiles(files, memoryTop); !missing.empty()) {
            result.messages.push_back("no product set in " + quotedForMessage(directory, 200) + ": " + listed(missing) +
                                      (missing.size() == 1 ? " is" : " are") + " not there (it needs " +
                                      listed(ProductSet::neededFiles(memoryTop)) + ")");
            return refused(std::move(result), 2);
        }
        if (!readRuns(options, table, result)) return refused(std::move(result), 2);

        const std::string helper = SandboxedFarCaller::searchHelperBesideProgram(TAVOMIRE_PRINT_HELPER_FOLDER);
        if (helper.empty()) {
            result.messages.push_back(
                "the search helper tavomire-search-helper is not installed beside "
                "tavomire-print (in ../libexec/tavomire from its folder)");
            return refused(std::move(result), 1);
        }
        // Declared before the product set built on it, so that the set is destroyed first.
        SandboxedFarCaller caller(SearchHelperOptions{{helper}});
        std::unique_ptr<ProductSet> products;
        try {
            products = std::make_unique<ProductSet>(files, memoryTop, caller);
        } catch (const ProgramError& e) {
            result.messages.push_back(shownSet + " cannot be read: " + e.what());
            return refused(std::move(result), 2);
        }
        const TextMode mode = deriveTextMode(options.descriptions, options.prices);
        try {
            // The lookups run the search routine, so an error here gets status 1 and its own
            // message instead of reaching the outer handler, which gives 2.
            const std::vector<std::string> problems = fillTextLines(result.runs, *products, mode);
            const std::string prefix =
                options.listPath
                    ? (*options.listPath == "-" ? "standard input" : quotedForMessage(*options.listPath, 200)) + ": "
                    : "";
            for (const std::string& problem : problems) result.messages.push_back(prefix + problem);
            if (!problems.empty()) return refused(std::move(result), 2);
        } catch (const ProgramError& e) {
            result.messages.push_back(std::string("the search routine of ") + shownSet + " failed: " + e.what());
            return refused(std::move(result), 1);
        }
    } catch (const ProgramError& e) {
        result.messages.push_back(shownSet + " cannot be read: " + e.what());
        return refused(std::move(result), 2);
    }
    return result;
}

// With no list and no directory two operands fit, so "DIR CODE" fills both and a lone "CODE"
// leaves the directory empty, read later as the current one. With a list and no directory one
// operand fits, and it is DIR.
std::string takeDatabaseOperands(PrintOptions& options, const std::vector<std::string>& operands) {
    const bool directoryGiven = !options.databaseDirectory->empty();
    const size_t most = (options.listPath ? 0 : 1) + (directoryGiven ? 0 : 1);
    if (!options.listPath && operands.empty()) return "expected [DIR] CODE or --from LIST.csv after --database";
    if (operands.size() > most)
        return std::string(options.listPath ? "with --database and --from, expected at most DIR"
                                            : "expected [DIR] CODE with --database") +
               ", not also " + quotedForMessage(operands[most]) +
               (options.listPath ? "" : " (the text line comes from the product)");
    // The directoryGiven test also covers --from with --database=DIR: there most is 0 and operands
    // is empty, so front() must not be called.
    if (operands.size() == most && !directoryGiven) options.databaseDirectory = operands.front();
    if (!options.listPath) options.code = operands.back();
    return {};
}

}  // namespace tav::print
