#include "cli/clirun.h"

#include "app/reportlines.h"
#include "app/userinterface.h"
#include "app/vekoracore.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace vek {

namespace {

const char* const kUsage =
    "Usage:\n"
    "  vekora-cli [OPTIONS] info DATA\n"
    "  vekora-cli --help | --version\n"
    "\n"
    "DATA is a landmark file (.VEK, any letter case).\n"
    "\n"
    "Commands:\n"
    "  info            load DATA as \"Data ...\" does and print the report\n"
    "\n"
    "Options:\n"
    "  --decimal C     the decimal character of the files, \".\" or \",\" (default \".\")\n"
    "  --settings FILE read and write this settings file as the program does\n"
    "  -q, --quiet     do not print the report\n"
    "  -h, --help      print this help\n"
    "  --version       print the program's version\n"
    "\n"
    "Exit status: 0 when every step ran, 1 when a step failed (its message on\n"
    "standard error), 2 for a usage error.\n";

struct TCliOptions {
    std::string command;
    std::vector<std::string> operands;
    std::optional<char> decimal;
    std::string settings;
    bool quiet = false;
};

int usageError(const std::string& text)
{
    std::cerr << "vekora-cli: " << text << "\nTry 'vekora-cli --help'.\n";
    return 2;
}

// Messages the program would show in a box: one block each on standard error.
class TCliUserInterface : public TScriptedUserInterface {
public:
    void ErrorMessage(const std::string& text) override
    {
        TScriptedUserInterface::ErrorMessage(text);
        std::cout.flush();
        std::cerr << text << '\n';
        std::cerr.flush();
    }
};

} // namespace

int RunCli(int argc, char** argv)
{
    TCliOptions opt;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            (void)name;
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << kProgName << " ver. " << kProgVersion << '\n';
            return 0;
        }
        if (a == "-q" || a == "--quiet") {
            opt.quiet = true;
        } else if (a == "--decimal") {
            const auto v = value(a);
            if (!v || (*v != "." && *v != ","))
                return usageError("--decimal takes \".\" or \",\"");
            opt.decimal = (*v)[0];
        } else if (a == "--settings") {
            const auto v = value(a);
            if (!v || v->empty())
                return usageError("--settings takes a file name");
            opt.settings = *v;
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option '" + a + "'");
        } else if (opt.command.empty()) {
            opt.command = a;
        } else {
            opt.operands.push_back(a);
        }
    }
    if (opt.command.empty())
        return usageError("no command given");
    if (opt.command != "info")
        return usageError("unknown command '" + opt.command + "'");
    if (opt.operands.size() != 1)
        return usageError("info takes one landmark file");

    TCliUserInterface ui;
    TVekoraCore core(ui);
    const bool quiet = opt.quiet;
    core.ws.ReportProc = [quiet](const std::string& line) {
        if (quiet)
            return;
        for (const auto& l : PlainReportLines(line))
            std::cout << l << '\n';
    };
    TStartup startup;
    startup.settingsFile = opt.settings;
    core.FormCreate(startup);
    if (opt.decimal) {
        if (*opt.decimal == ',')
            core.DecimalMenuCommaClick();
        else
            core.DecimalMenuPeriodClick();
    }

    // "Data ...", the file dialog answered with DATA.
    ui.files = {opt.operands[0]};
    core.OpenButtonClick();
    const bool loaded = core.ws.Data && !core.ws.Data->empty();

    if (core.FormCloseQuery())
        core.FormClose();
    std::cout.flush();
    return loaded ? 0 : 1;
}

} // namespace vek
