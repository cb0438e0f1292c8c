#pragma once
// The prepared texts the server sends: NUL-terminated texts whose control
// bytes other than CR and LF are placeholders, filled in as the text goes
// out. The texts are built from these pieces by literal concatenation, so
// that a placeholder never runs into a following hex digit.
#define SV_STAMP "\x01"         // date-time stamp; also fills the log lines
#define SV_CALLER "\x02"        // the caller's call sign
#define SV_COMMAND "\x03"       // the caller's last command as received
#define SV_REQUEST "\x04"       // "#" and the requested file text
#define SV_FILL_START "\x05"    // the fill's first line as accepted
#define SV_FILL_END "\x06"      // the fill's last line as accepted
#define SV_DISK "\x07"          // DISK.DAT's text
#define SV_SIZE "\x08"          // a file's size in bytes, eight places
#define SV_MINUTES "\x09"       // its sending time in minutes, eight places
#define SV_MESSAGE_SIZE "\x0B"  // a written message's bytes, eight places
#define SV_OWN_CALL "\x0E"      // the station's call sign
#define SV_WELCOME "\x10"       // the welcome setting and CR LF, unless empty
#define SV_LOGOFF "\x11"        // the log-off setting and CR LF, unless empty
#define SV_CALLUP "\x12"        // the call-up text

// The reply's head and its tail, common to most replies.
#define SV_HEAD "\r\n" SV_CALLER " DE " SV_OWN_CALL "\r\n"
#define SV_NEXT "\r\n\nDE " SV_OWN_CALL "\r\n\nNEXT?\r\n"
