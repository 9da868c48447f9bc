#pragma once

#include <chrono>
#include <string>

// What the X server that DISPLAY names answers to a connection of the
// shell's own: SDL's X11 driver records no reason when it cannot connect.
// Only a local display (":N", "unix:N") is asked, through its Unix socket
// and the X11 connection set-up, with the cookie Xlib would send; a
// connect or read never waits past the patience given.
class zarsdlfw_x_answer {
public:
    enum Kind {
        kNotAsked,  // no DISPLAY, or one this shell does not ask (a remote host)
        kNoServer,  // nothing listens on the display's sockets
        kNoAnswer,  // took the connection but closed it or stayed silent
        kRefused,   // answered with a failed set-up, or asked to authenticate
        kAccepted,  // answered with a successful set-up
    };

    zarsdlfw_x_answer() = default;
    zarsdlfw_x_answer(const zarsdlfw_x_answer&) = delete;
    zarsdlfw_x_answer& operator=(const zarsdlfw_x_answer&) = delete;
    zarsdlfw_x_answer(zarsdlfw_x_answer&& other) noexcept;
    zarsdlfw_x_answer& operator=(zarsdlfw_x_answer&& other) noexcept;
    ~zarsdlfw_x_answer();

    Kind kind = kNotAsked;
    // What the server answered, for the log ("the X server on ":0" refused
    // the connection: ..."); empty when not asked.
    std::string text;

    // A server is there: it took the connection, whatever it said.
    bool ServerThere() const { return kind == kNoAnswer || kind == kRefused || kind == kAccepted; }
    // Closes the accepted connection, which was kept open till then.
    void Release();

private:
    friend zarsdlfw_x_answer zarsdlfw_ask_x_display(const char*, std::chrono::milliseconds);
    int connection_ = -1;
};

// Asks the X server of `display` (DISPLAY's value, may be null). An
// accepted connection stays open until the answer is released or ends: an
// X server resets when its last client leaves, and hangs up on the
// connections that arrive meanwhile.
zarsdlfw_x_answer zarsdlfw_ask_x_display(const char* display, std::chrono::milliseconds patience);
