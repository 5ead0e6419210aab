// The desktop's default applications, read through GIO, and starting them.
#include "platform/desktop.h"

#include "platform/shared/file_uri.h"
#include "platform/platform.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {
namespace {

struct TGFree {
    void operator()(void* p) const { g_free(p); }
};
struct TGStrvFree {
    void operator()(gchar** v) const { g_strfreev(v); }
};
struct TGObjectUnref {
    void operator()(void* p) const { g_object_unref(p); }
};
struct TGAppListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using TGString = std::unique_ptr<char, TGFree>;
using TGStrv = std::unique_ptr<gchar*, TGStrvFree>;
using TGAppInfo = std::unique_ptr<GAppInfo, TGObjectUnref>;
using TGDesktopAppInfo = std::unique_ptr<GDesktopAppInfo, TGObjectUnref>;
using TGFile = std::unique_ptr<GFile, TGObjectUnref>;
using TGAppList = std::unique_ptr<GList, TGAppListFree>;

const char* const EpubType = "application/epub+zip";
// This tool's own desktop entry, which opens a book for editing, not reading.
const char* const OwnEntry = "quorl_epub.desktop";

// The full path under which PATH finds `program`; empty when it does not.
std::string FindOnPath(const char* program)
{
    TGString found(g_find_program_in_path(program));
    return found ? std::string(found.get()) : std::string();
}

// True for the field codes that stand for the one file to open.
bool IsFileFieldCode(const std::string& argument)
{
    return argument == "%f" || argument == "%F" || argument == "%u" || argument == "%U";
}

// The arguments of the entry's Exec line, program first, field codes as they
// stand; empty when the entry needs a terminal or has no Exec line that parses.
std::vector<std::string> ExecArguments(GDesktopAppInfo* entry)
{
    if (g_desktop_app_info_get_boolean(entry, "Terminal"))
        return {};
    TGString exec(g_desktop_app_info_get_string(entry, "Exec"));
    gint argc = 0;
    gchar** argv = nullptr;
    if (!exec || !g_shell_parse_argv(exec.get(), &argc, &argv, nullptr))
        return {};
    TGStrv owner(argv);
    return std::vector<std::string>(argv, argv + argc);
}

// The program of the desktop's default text/plain application, when it is
// a graphical program whose Exec line is the program alone or the program and
// one file field code; empty otherwise. Anything more (options, a wrapper
// such as "env" or "flatpak run") would not take the file as its one argument.
std::string DesktopTextEditor()
{
    TGAppInfo info(g_app_info_get_default_for_type("text/plain", FALSE));
    if (!info || !G_IS_DESKTOP_APP_INFO(info.get()))
        return {};
    const std::vector<std::string> arguments = ExecArguments(G_DESKTOP_APP_INFO(info.get()));
    const bool plain = arguments.size() == 1 || (arguments.size() == 2 && IsFileFieldCode(arguments[1]));
    return plain ? FindOnPath(arguments[0].c_str()) : std::string();
}

// The desktop entry id of an application; empty when it has none.
std::string IdOf(GAppInfo* app)
{
    const char* id = g_app_info_get_id(app);
    return id ? std::string(id) : std::string();
}

bool ListHolds(GList* apps, GAppInfo* app)
{
    for (GList* item = apps; item; item = item->next)
        if (g_app_info_equal(static_cast<GAppInfo*>(item->data), app))
            return true;
    return false;
}

// What the field codes of an Exec line stand for in one start.
struct TFieldValues {
    std::string path;      // %f %F: the local file, else the URI
    std::string uri;       // %u %U
    std::string icon;      // %i: "--icon" and this, nothing when empty
    std::string name;      // %c
    std::string location;  // %k
};

// Appends what one argument of an Exec line becomes to `command`, and sets
// `fileGiven` when it holds a file field code. An argument that was nothing
// but field codes standing for nothing is dropped.
void ExpandArgument(const std::string& argument, const TFieldValues& values, std::vector<std::string>& command,
                    bool& fileGiven)
{
    if (argument == "%i") {
        if (!values.icon.empty()) {
            command.push_back("--icon");
            command.push_back(values.icon);
        }
        return;
    }
    std::string expanded;
    bool hadCode = false;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%' || i + 1 == argument.size()) {
            expanded += argument[i];
            continue;
        }
        hadCode = true;
        switch (argument[++i]) {
        case '%': expanded += '%'; break;
        case 'f':
        case 'F':
            expanded += values.path;
            fileGiven = true;
            break;
        case 'u':
        case 'U':
            expanded += values.uri;
            fileGiven = true;
            break;
        case 'c': expanded += values.name; break;
        case 'k': expanded += values.location; break;
        default:  // %i within a word, the deprecated codes and unknown ones
            break;
        }
    }
    if (!expanded.empty() || !hadCode)
        command.push_back(expanded);
}

// The command that opens `uri` with the desktop entry, program first; empty
// when the entry needs a terminal or has no Exec line that parses.
std::vector<std::string> CommandFor(GDesktopAppInfo* entry, const std::string& uri)
{
    TFieldValues values;
    values.uri = uri;
    TGString path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
    values.path = path ? path.get() : uri;
    TGString icon(g_desktop_app_info_get_string(entry, "Icon"));
    values.icon = icon ? icon.get() : "";
    const char* name = g_app_info_get_name(G_APP_INFO(entry));
    values.name = name ? name : "";
    const char* location = g_desktop_app_info_get_filename(entry);
    values.location = location ? location : "";

    std::vector<std::string> command;
    bool fileGiven = false;
    for (const std::string& argument : ExecArguments(entry))
        ExpandArgument(argument, values, command, fileGiven);
    // An application registered for the file's type takes a file even when
    // its entry forgot to say where.
    if (!command.empty() && !fileGiven)
        command.push_back(values.path);
    return command;
}

// Starts the desktop entry's program on `uri`, detached; true when it started.
bool StartEntry(GDesktopAppInfo* entry, const std::string& uri)
{
    std::vector<std::string> command = CommandFor(entry, uri);
    if (command.empty())
        return false;
    const std::string program = command.front();
    command.erase(command.begin());
    return StartDetached(program, command);
}

}  // namespace

std::string DefaultTextEditor()
{
    std::string editor = DesktopTextEditor();
    if (!editor.empty())
        return editor;
    for (const char* program : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "geany"}) {
        editor = FindOnPath(program);
        if (!editor.empty())
            return editor;
    }
    return {};
}

std::string EpubReader()
{
    TGAppList recommended(g_app_info_get_recommended_for_type(EpubType));
    TGAppInfo chosen(g_app_info_get_default_for_type(EpubType, FALSE));
    const std::string chosenId = chosen ? IdOf(chosen.get()) : std::string();
    if (!chosenId.empty() && chosenId != OwnEntry) {
        // With no application of its own, GIO's default for a book is the
        // default for ZIP archives (its parent type): an archive manager is
        // no reader, unless it also claims books themselves.
        TGAppList parentsOnly(g_app_info_get_fallback_for_type(EpubType));
        if (ListHolds(recommended.get(), chosen.get()) || !ListHolds(parentsOnly.get(), chosen.get()))
            return chosenId;
    }
    for (GList* item = recommended.get(); item; item = item->next) {
        const std::string id = IdOf(static_cast<GAppInfo*>(item->data));
        if (!id.empty() && id != OwnEntry)
            return id;
    }
    return {};
}

bool StartApplication(const std::string& appId, const std::string& uri)
{
    TGDesktopAppInfo entry(g_desktop_app_info_new(appId.c_str()));
    return entry && StartEntry(entry.get(), uri);
}

bool OpenWithDefaultApplication(const std::string& uri)
{
    TGFile file(g_file_new_for_uri(uri.c_str()));
    TGAppInfo handler(g_file_query_default_handler(file.get(), nullptr, nullptr));
    return handler && G_IS_DESKTOP_APP_INFO(handler.get()) && StartEntry(G_DESKTOP_APP_INFO(handler.get()), uri);
}

TProgramChoice ProgramChoice()
{
    return {"All files", "", "/usr/bin/"};
}

bool IsProgramFile(const std::string& path)
{
    // Checked with the effective ids, as exec checks: root too needs an
    // execute bit.
    return StatPath(path).isRegular && faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string FileUri(const std::string& path)
{
    return !path.empty() && path.front() == '/' ? Uris::FileUriOfPath(path) : std::string();
}

std::string PathOrAddress(const std::string& uri)
{
    std::string path;
    return Uris::PathOfFileUri(uri, path) ? path : uri;
}

}  // namespace Platform
