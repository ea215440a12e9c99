/*
 * Checks, case by case, how processes get their shown names and details: splitting a command line,
 * telling options from script files, reading a browser sub-process's role from its switches,
 * picking between a card, the file's own facts and a run script for the label, and the helpers
 * that strip .exe, reduce service names and lower-case a first letter. The label tests look names
 * up in one small card library parsed once from text.
 */
#include "processes/naming.h"

#include <gtest/gtest.h>

#include <optional>

#include "processes/processes.h"
#include "test_cards.h"

namespace {

// The blank card has empty texts, so a test can show that a matching card wins even when it says
// nothing.
const char* const naming_card_text = R"([[card]]
exe = ["tool.exe"]
name = "Quemby Tool"
what = "Does the tool's work."

[[card]]
exe = ["python.exe", "python3.exe"]
name = "Python"
what = "Runs programs written in Python."

[[card]]
exe = ["blank.exe"]
name = ""
what = ""
)";

// The static is built on the first call only, and later calls return the same library.
const CardLibrary& naming_cards() {
    static const CardLibrary library = test_card_library(naming_card_text);
    return library;
}

// Each optional field stays absent unless a case sets it, which drives the no-command-line and
// no-company paths.
struct Facts {
    const char* name;
    std::optional<std::string> description;
    std::optional<std::string> company;
    std::optional<std::string> command_line;
};

// A sample over its own facts, as the cache hands one to naming.
ProcessSample naming_sample(const Facts& f) {
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = f.name;
    facts->description = f.description;
    facts->company = f.company;
    facts->command_line = f.command_line;
    return label_sample(facts, 1);
}

const auto none = std::nullopt;

}  // namespace

// Backslashes matter only right before a quote: 2n of them give n backslashes and the quote
// toggles quoting, while 2n+1 give n and a literal quote. For a\\\"b, three give one backslash and
// a literal quote, so the result is a\"b.
TEST(Naming, SplitCommandLineFollowsWindowsQuotingRules) {
    struct Case {
        std::string text;
        std::vector<std::string> args;
    };
    // Outside quotes, spaces, tabs, newlines and the Unicode spaces shown all split arguments, so
    // blank text yields none; inside quotes they stay. Quotes join with the text around them, as
    // in ab"c d"e, and an unclosed quote runs to the end.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\t\tc\n", {"a", "b", "c"}},
        {R"("C:\Program Files\App\app.exe" --x)", {R"(C:\Program Files\App\app.exe)", "--x"}},
        {R"(a\\b c\)", {R"(a\\b)", R"(c\)"}},  // backslashes before no quote stay
        {R"(a\"b)", {R"(a"b)"}},               // one: a literal quote
        {R"(a\\"b c")", {R"(a\b c)"}},         // two: one backslash, the quote opens
        {R"(a\\\"b)", {R"(a\"b)"}},            // three: one backslash and a literal quote
        {R"(a\\\\"b c")", {R"(a\\b c)"}},      // four: two backslashes, the quote opens
        {R"("a\\" b)", {R"(a\)", "b"}},        // the quote after two closes
        {R"(x "" y)", {"x", "", "y"}},         // "" is an empty argument
        {R"(ab"c d"e)", {"abc de"}},
        {R"("open ended)", {"open ended"}},
        {"a\u3000b\u00A0c", {"a", "b", "c"}},  // ideographic and no-break spaces
        {"\"a\u3000b\"", {"a\u3000b"}},
        {"--type=renderer \"--lang=en\"", {"--type=renderer", "--lang=en"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_command_line(c.text), c.args) << c.text;
}

// A leading dash marks an option, even on its own. A leading slash does so only when the rest has
// no further slash or dot, so /usr/bin and /a.b stay arguments.
TEST(Naming, OptionsAndScriptFiles) {
    struct OptionCase {
        const char* argument;
        bool option;
    };
    const OptionCase options[] = {
        {"-x", true}, {"--flag=1", true}, {"/", true},         {"/c", true},     {"/S", true}, {"", false},
        {"x", false}, {"/a.b", false},    {"/usr/bin", false}, {"C:\\x", false}, {"-", true},  {"/a/", false},
    };
    for (const OptionCase& c : options) EXPECT_EQ(is_option(c.argument), c.option) << c.argument;

    struct ScriptCase {
        std::string argument;
        bool script;
    };
    // A script file has a dot in its last path part that is neither first nor last, followed by at
    // most five ASCII letters or digits. A $, ;, parentheses or braces in the name rule it out. At
    // the length limit, 257 a's plus .py make 260 bytes and pass, and one more fails.
    const ScriptCase scripts[] = {
        {"build.py", true},
        {"C:\\work\\server.js", true},
        {"/home/u/a.b/run.sh", true},
        {"tool.12345", true},
        {"tool.123456", false},  // an extension of six characters
        {"Makefile", false},
        {"C:\\a.b\\Makefile", false},  // the dot is in a folder name
        {".profile", false},           // the dot starts the file name
        {"C:\\x\\.hidden", false},
        {"name.", false},
        {"a.p-y", false},
        {"a.pé", false},
        {"$env.ps1", false},
        {"a;b.py", false},
        {"x(1).py", false},
        {"{x}.js", false},
        {"", false},
        {std::string(257, 'a') + ".py", true},  // 260 bytes
        {std::string(258, 'a') + ".py", false},
    };
    for (const ScriptCase& c : scripts) EXPECT_EQ(is_script_file(c.argument), c.script) << c.argument;
}

// Roles come from the first --type= after the program's path, which does not count, and the switch
// name must be lower case. A renderer is a Tab for the listed browser files, whatever their case
// or .exe, and a Page elsewhere. It is an Extension whenever --extension-process appears. Utility
// sub-types match by their leading word, in any case.
TEST(Naming, BrowserProcessRoles) {
    struct Case {
        const char* file;
        const char* command_line;
        SubProcessRole role;
    };
    const Case cases[] = {
        {"chrome.exe", "chrome.exe --type=renderer --lang=en", SubProcessRole::Tab},
        {"MSEdge.EXE", "msedge.exe --type=renderer", SubProcessRole::Tab},
        {"vivaldi", "vivaldi --type=renderer", SubProcessRole::Tab},
        {"chat.exe", "chat.exe --type=renderer", SubProcessRole::Page},
        {"chrome.exe", "chrome.exe --type=renderer --extension-process", SubProcessRole::Extension},
        {"chat.exe", "chat.exe --extension-process --type=renderer", SubProcessRole::Extension},
        {"chrome.exe", "chrome.exe --type=utility --utility-sub-type=network.mojom.NetworkService",
         SubProcessRole::Network},
        {"chrome.exe", "chrome.exe --type=utility --utility-sub-type=NETWORK.Service", SubProcessRole::Network},
        {"chrome.exe", "chrome.exe --type=utility --utility-sub-type=audio.mojom.AudioService", SubProcessRole::Audio},
        {"chrome.exe", "chrome.exe --type=utility --utility-sub-type=storage.mojom.StorageService",
         SubProcessRole::Storage},
        {"chrome.exe", "chrome.exe --type=utility --utility-sub-type=unzip.mojom.Unzipper", SubProcessRole::Helper},
        {"chrome.exe", "chrome.exe --type=utility", SubProcessRole::Helper},
        // The sub-type is looked for in every argument, the first included.
        {"chrome.exe", "--utility-sub-type=audio.x --type=utility", SubProcessRole::Audio},
        {"chrome.exe", "chrome.exe --type=gpu-process --gpu-preferences=x", SubProcessRole::Graphics},
        {"chrome.exe", "chrome.exe --type=crashpad-handler --database=x", SubProcessRole::CrashReporter},
        {"chrome.exe", "chrome.exe --type=broker", SubProcessRole::Helper},
        {"chrome.exe", "chrome.exe --type=renderer --type=gpu-process", SubProcessRole::Tab},  // the first one
        {"chrome.exe", "--type=renderer --no-sandbox", SubProcessRole::None},                  // the program's path
        {"chrome.exe", "chrome.exe --TYPE=renderer", SubProcessRole::None},
        {"chrome.exe", "chrome.exe", SubProcessRole::None},
        {"chrome.exe", "", SubProcessRole::None},
        {"firefox.exe", "firefox.exe -contentproc -childID 3 -isForBrowser 8 tab", SubProcessRole::Tab},
        {"firefox.exe", "firefox.exe -contentproc 12 socket", SubProcessRole::Network},
        {"firefox.exe", "firefox.exe -contentproc -parentPid 8 gpu", SubProcessRole::Graphics},
        {"firefox.exe", "firefox.exe -contentproc 12 rdd", SubProcessRole::Helper},
        {"firefox.exe", "-contentproc", SubProcessRole::Helper},  // the first argument counts here
        {"firefox.exe", "firefox.exe -ContentProc tab", SubProcessRole::None},
    };
    // For -contentproc, which is case-sensitive and may be the first argument, the last argument
    // picks the role: tab, socket and gpu give Tab, Network and Graphics, and anything else gives
    // Helper.
    for (const Case& c : cases) {
        EXPECT_EQ(browser_process_role(c.file, c.command_line), c.role) << c.file << " " << c.command_line;
    }
    // None maps to the empty default label.
    EXPECT_EQ(role_label(SubProcessRole::Tab), (ProcessLabel{"Tab", "A page, or part of one."}));
    EXPECT_EQ(role_label(SubProcessRole::CrashReporter),
              (ProcessLabel{"Crash reporter", "Waits in case the app crashes."}));
    EXPECT_EQ(role_label(SubProcessRole::None), ProcessLabel{});
}

// Without a command line, a matching card names the program; otherwise its trimmed description
// does, with Made by and the company as detail. With a command line, a browser role gives its
// label, and a script host names the module, script, jar or file it runs, with Run by and the
// host's name. A JavaScript file passed to any program names it the same way. Otherwise the
// program's own name and detail stand, as in the -e and bare -jar cases.
TEST(Naming, ProcessLabels) {
    struct Case {
        Facts facts;
        const char* name;
        const char* detail;
    };
    const Case cases[] = {
        // No command line: the program's own name and description.
        {{"tool.exe", "Something else", "Other Co", none}, "Quemby Tool", "Does the tool's work."},
        {{"viewer.exe", " Photo Viewer ", "Quemby Lab.", none}, "Photo Viewer", "Made by Quemby Lab."},
        // Browser sub-processes.
        {{"chrome.exe", none, none, "chrome.exe --type=renderer"}, "Tab", "A page, or part of one."},
        {{"chat.exe", none, none, "chat.exe --type=renderer"}, "Page", "Shows part of this app's window."},
        {{"firefox.exe", none, none, "firefox.exe -contentproc socket"},
         "Network",
         "Carries this app's internet traffic."},
        // Script hosts.
        {{"python.exe", none, none, "python.exe -m http.server 8000"}, "http.server", "Run by Python."},
        {{"python.exe", none, none, "python.exe -M pip install x"}, "pip", "Run by Python."},
        {{"python.exe", none, none, "python.exe -m"}, "Python", "Runs programs written in Python."},
        {{"python.exe", none, none, "python.exe -m -u"}, "Python", "Runs programs written in Python."},
        {{"python3.exe", none, none, "python3.exe -c \"print(1)\""}, "Python", "Runs programs written in Python."},
        {{"pythonw.exe", none, none, "pythonw.exe -u \"C:\\My Scripts\\sync.pyw\" --all"},
         "sync.pyw",
         "Run by Python."},
        {{"python.exe", none, none, "python.exe C:\\x\\noext"}, "Python", "Runs programs written in Python."},
        {{"node.exe", none, none, "node.exe --inspect C:\\app\\server.js"}, "server.js", "Run by Node.js."},
        {{"node.exe", none, none, "node.exe -m x.js"}, "x.js", "Run by Node.js."},  // -m is Python's alone
        {{"node.exe", none, none, "node.exe -e \"run()\""}, "node", ""},
        {{"node.exe", none, none, "node.exe C:\\app\\server"}, "node", ""},
        {{"node.exe", none, none, "node.exe C:\\app\\bundle.server"}, "node", ""},
        {{"java.exe", none, none, "java.exe -Xmx1g -jar C:\\apps\\shop.jar"}, "shop.jar", "Run by Java."},
        {{"java.exe", none, none, "java.exe -jar"}, "java", ""},
        {{"powershell.exe", none, none, "powershell.exe -NoProfile -File C:\\s\\job.ps1"},
         "job.ps1",
         "Run by PowerShell."},
        {{"pwsh.exe", none, none, "pwsh.exe -EncodedCommand ZQBjAGgAbwA="}, "pwsh", ""},
        {{"powershell.exe", none, none, "powershell.exe -Command Get-Date"}, "powershell", ""},
        {{"cmd.exe", none, none, "cmd.exe /c build.cmd"}, "build.cmd", "Run by Command Prompt."},
        {{"wscript.exe", none, none, "wscript.exe C:\\s\\logon.vbs"}, "logon.vbs", "Run by Windows Script Host."},
        {{"dotnet.exe", none, none, "dotnet.exe C:\\app\\svc.dll"}, "svc.dll", "Run by .NET."},
        {{"dotnet.exe", none, none, "dotnet.exe run"}, "dotnet", ""},
        // Other programs that run a JavaScript file.
        {{"Code.exe", "Visual Editor", none, "Code.exe C:\\ext\\main.mjs"}, "main.mjs", "Run by Visual Editor."},
        {{"app.exe", none, none, "app.exe --flag C:\\x\\index.CJS"}, "index.CJS", "Run by app."},
        {{"tool.exe", none, none, "tool.exe worker.js"}, "worker.js", "Run by Quemby Tool."},
        {{"app.exe", none, none, "app.exe C:\\x\\readme.txt C:\\x\\a.js"}, "app", ""},
        {{"app.exe", none, none, "app.exe C:\\x\\$a.js"}, "app", ""},
        {{"app.exe", none, "Quemby", "app.exe"}, "app", "Made by Quemby."},
    };
    // -m or -M takes the next word as a module unless that word is missing or an option. Other
    // hosts treat -m as an option and go on to x.js. Arguments that fail is_script_file, like
    // noext or bundle.server, name nothing.
    for (const Case& c : cases) {
        const ProcessLabel label = process_label(naming_sample(c.facts), naming_cards());
        EXPECT_EQ(label.name, c.name) << c.facts.command_line.value_or("(none)");
        EXPECT_EQ(label.detail, c.detail) << c.facts.command_line.value_or("(none)");
    }
}

// Card lookup ignores the case of the file name. Without a card, the description is trimmed, and
// it is dropped when blank or when it only repeats the file name; the name then falls back to
// strip_exe. A company is trimmed, loses its trailing dots and gains one, and a blank company
// gives no detail.
TEST(Naming, ProgramNamesAndDescriptions) {
    struct Case {
        Facts facts;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {{"tool.exe", "Desc", "Co", none}, "Quemby Tool", "Does the tool's work."},
        {{"TOOL.EXE", none, none, none}, "Quemby Tool", "Does the tool's work."},
        {{"blank.exe", "Desc", "Co", none}, "", ""},  // a card with empty texts still wins
        {{"Viewer.exe", "VIEWER.EXE", none, none}, "Viewer", ""},
        {{"viewer.exe", " \t", none, none}, "viewer", ""},
        {{"viewer.exe", "\xE3\x80\x80Photo Viewer\xC2\xA0", none, none}, "Photo Viewer", ""},
        {{".exe", none, none, none}, "", ""},
        {{"Memory Compression", none, none, none}, "Memory Compression", ""},
        {{"a.exe", none, "Quemby Lab", none}, "a", "Made by Quemby Lab."},
        {{"a.exe", none, "Quemby Lab.", none}, "a", "Made by Quemby Lab."},
        {{"a.exe", none, "Quemby Lab...", none}, "a", "Made by Quemby Lab."},
        {{"a.exe", none, " ... ", none}, "a", "Made by ."},
        {{"a.exe", none, ".", none}, "a", "Made by ."},
        {{"a.exe", none, "  \t ", none}, "a", ""},
        {{"a.exe", none, "", none}, "a", ""},
    };
    for (const Case& c : cases) {
        const ProcessSample s = naming_sample(c.facts);
        EXPECT_EQ(program_display_name(s, naming_cards()), c.name) << c.facts.name;
        EXPECT_EQ(program_description(s, naming_cards()), c.description) << c.facts.name;
    }
}

// Only one trailing .exe goes, matched in any case, and the rest keeps its case.
TEST(Naming, StripExe) {
    struct Case {
        const char* name;
        const char* stripped;
    };
    const Case cases[] = {
        {"chrome.exe", "chrome"}, {"CHROME.EXE", "CHROME"}, {".exe", ""},         {"notes.txt", "notes.txt"},
        {"a.exe.exe", "a.exe"},   {"exe", "exe"},           {"System", "System"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_exe(c.name), c.stripped) << c.name;
}

// An underscore plus a short run of hex digits is cut, along with the spaces before it, unless the
// underscore comes first. Two or nine digits, or a non-hex letter, keep the name whole, and only
// the last underscore counts. Empty results drop, exact duplicates merge, and the rest sort by
// lower case, with A before a on a tie. Ä sorts after the ASCII letters.
TEST(Naming, ServiceBaseNames) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> bases;
    };
    const Case cases[] = {
        {{"Zeta", "beta"}, {"beta", "Zeta"}},  // compared in lower case, not by raw bytes
        {{"Sync Host_1a2b3c", "Sync Host_4D5E6F"}, {"Sync Host"}},
        {{"Contacts _1a2b"}, {"Contacts"}},
        {{"Clip_12345678"}, {"Clip"}},
        {{"Clip_123456789"}, {"Clip_123456789"}},  // nine digits
        {{"Clip_ab"}, {"Clip_ab"}},                // two
        {{"Clip_12xz"}, {"Clip_12xz"}},            // not hex digits
        {{"_1a2b"}, {"_1a2b"}},                    // the "_" is the first character
        {{"a_b_1a2b"}, {"a_b"}},
        {{"", "x", " _1234"}, {"x"}},
        {{"b", "a", "b", "A"}, {"A", "a", "b"}},
        {{"Ärger", "apfel", "Zoo"}, {"apfel", "Zoo", "Ärger"}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(service_base_names(c.names), c.bases) << c.names.size();
}

// Only the first code point changes, and it can become two: İ turns into i plus a combining dot.
// ß, already lower case, and digits stay as they are.
TEST(Naming, FirstCharacterLowerCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Hello", "hello"},
        {"a", "a"},
        {"\u00C9lan", "\u00E9lan"},
        {"\u00DFx", "\u00DFx"},
        {"\u0130x", "i\u0307x"},  // İ lower-cases to i and a dot above
        {"1st", "1st"},
    };
    for (const auto& [text, lower] : cases) EXPECT_EQ(lowercase_first(text), lower) << text;
}
