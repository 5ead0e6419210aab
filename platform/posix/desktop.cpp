// The desktop's default applications, read through GIO.
#include "platform/desktop.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstring>
#include <memory>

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
using TGString = std::unique_ptr<char, TGFree>;
using TGStrv = std::unique_ptr<gchar*, TGStrvFree>;
using TGAppInfo = std::unique_ptr<GAppInfo, TGObjectUnref>;

// The full path under which PATH finds `program`; empty when it does not.
std::string FindOnPath(const char* program)
{
    TGString found(g_find_program_in_path(program));
    return found ? std::string(found.get()) : std::string();
}

// True for the field codes that stand for the one file to open.
bool IsFileFieldCode(const char* argument)
{
    for (const char* code : {"%f", "%F", "%u", "%U"})
        if (std::strcmp(argument, code) == 0)
            return true;
    return false;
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
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(info.get());
    if (g_desktop_app_info_get_boolean(entry, "Terminal"))
        return {};
    TGString exec(g_desktop_app_info_get_string(entry, "Exec"));
    if (!exec)
        return {};
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(exec.get(), &argc, &argv, nullptr))
        return {};
    TGStrv owner(argv);
    const bool plain = argc == 1 || (argc == 2 && IsFileFieldCode(argv[1]));
    return plain ? FindOnPath(argv[0]) : std::string();
}

}  // namespace

std::string DefaultTextEditor()
{
    std::string editor = DesktopTextEditor();
    if (!editor.empty())
        return editor;
    for (const char* program :
         {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "geany"}) {
        editor = FindOnPath(program);
        if (!editor.empty())
            return editor;
    }
    return {};
}

}  // namespace Platform
