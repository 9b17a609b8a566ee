// Diagnostics of --error-format=gnu.
#include "gnuerr.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "options.h"
#include "origin.h"

namespace {

// `msg` without the line feeds, bells and blanks around it and without
// its leading "!".
std::string text_of(const char* msg) {
    std::string t = msg;
    const char* trim = "\r\n\a ";
    std::size_t b = t.find_first_not_of(trim);
    if (b == std::string::npos) return std::string();
    t.erase(0, b);
    if (t[0] == '!') t.erase(0, t.find_first_not_of(' ', 1));
    t.erase(t.find_last_not_of(trim) + 1);
    return t;
}

// The text of `line` without its line end and the blanks around it.
std::string line_text(const char* line) {
    std::string t = line;
    const char* trim = " \t\r\n";
    std::size_t b = t.find_first_not_of(trim);
    if (b == std::string::npos) return std::string();
    return t.substr(b, t.find_last_not_of(trim) + 1 - b);
}

// One diagnostic of `kind` at the current line, then for a replayed line
// the note of its text as expanded (when `expanded` is given) and the note
// of the macro call.
void diagnose(const char* kind, const std::string& text, const char* expanded = nullptr) {
    Origin at;
    bool placed = origin_current(&at);
    if (placed)
        std::fprintf(stderr, "%s:%ld: %s: %s\n", at.file.c_str(), at.line, kind, text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", kind, text.c_str());
    Origin call;
    std::string name;
    if (origin_expansion(&call, &name)) {
        if (expanded && placed)
            std::fprintf(stderr, "%s:%ld: note: expanded: %s\n", at.file.c_str(), at.line,
                         line_text(expanded).c_str());
        std::fprintf(stderr, "%s:%ld: note: in expansion of macro %s\n", call.file.c_str(), call.line,
                     name.c_str());
    }
}

}  // namespace

bool gnu_format() { return options().gnu_errors; }

void gnu_error(const char* msg, const std::string& subject, const char* line) {
    std::string text = text_of(msg);
    if (!subject.empty()) text += " '" + subject + "'";
    diagnose("error", text, line);
}

void gnu_fatal(const char* msg, const char* name) {
    std::string text = text_of(msg);
    if (name) text = std::string(name) + ": " + text;
    diagnose("fatal error", text);
}

bool gnu_fatalf(const char* fmt, ...) {
    if (!gnu_format()) return false;
    char buf[600];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    gnu_fatal(buf);
    return true;
}
