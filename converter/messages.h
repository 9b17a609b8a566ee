// The converter's lines on the standard error stream: the reason a run cannot
// do its work ("pcxconv: ...") and the warnings where it converts all the same
// ("pcxconv: warning: ..."). Each is one line, written after whatever the
// standard output holds so far, so that a terminal shows both in order.
#ifndef CONVERTER_MESSAGES_H
#define CONVERTER_MESSAGES_H

namespace pcx {

// "pcxconv: " and the text, with a line feed.
void reason(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "pcxconv: warning: " and the text, with a line feed.
void warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pcx

#endif
