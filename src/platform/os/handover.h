// The hand-over of a second start's command line to the running kavsh.
//
// The running kavsh listens on a Unix socket, "kavsh.sock", in the folder of its instance lock
// (instance_lock_folder()), made owner-only. Calling sequence:
//
//   first start:   instance_acquire() == 1, then handover_listen(); the front end watches
//                  handover_fd() and, when it is readable, calls handover_accept(); a request
//                  it got is taken (ws_hand_over) and answered with handover_answer().
//   second start:  instance_acquire() == 0, then handover_send(); it ends once answered.
//   at exit:       handover_stop() closes the socket and removes it.
//
// One request: the line "KAVSH-OPEN 1 T C\n", then T bytes of the launcher's activation token
// and C bytes of the command line; the answer is "ok\n". Only a peer of the same user is heard
// (SO_PEERCRED) and only a socket of the same user is spoken to; anything malformed, too big or
// too slow (a second) is dropped unanswered. A socket left by a crashed kavsh is replaced by the
// next first start; a file that is no socket, or one of another user, is left alone (no
// hand-over then).
//
// Requests are read by a thread of the listener's own, never by the caller's: a peer that says
// nothing or connects again and again costs the window nothing. At most 8 connections are read
// at once and at most 4 whole requests wait to be taken (while a box is open); a connection
// beyond that is closed at once, so its second start is refused instead of left hanging.
#pragma once

#include <string>

struct HandoverRequest {
    int fd = -1;              // the connection, open until handover_answer
    std::string token;        // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID of the second start
    std::string cmdLine;      // its command line
};

// The launcher's token of this start: Wayland's XDG_ACTIVATION_TOKEN, else X's
// DESKTOP_STARTUP_ID ("" when none). Read once, at the first call: a front end calls it before
// its toolkit takes the variables out of the environment.
const std::string &handover_launch_token(void);

// The socket's path in folder ("" when the name would not fit a socket address).
std::string handover_path(const std::string &folder);

// Starts listening beside the lock. 1 when listening, 0 when no hand-over can be offered.
int handover_listen(void);
// Readable while a request waits to be taken (a non-blocking pipe), or -1 when not listening.
int handover_fd(void);
// Takes one waiting request without waiting. 1 with a well-formed request of this user in req
// (answer it), 0 when none waits.
int handover_accept(HandoverRequest &req);
// Tells the second start that its request was taken, and closes the connection.
void handover_answer(HandoverRequest &req);
// Closes the listening socket and removes it.
void handover_stop(void);

// Hands cmdLine and token to the kavsh listening in the lock's folder, and waits at most
// timeoutMs in all for the connection and its answer. 1 when it answered, 0 otherwise (nothing listens, a foreign socket).
int handover_send(const std::string &cmdLine, const std::string &token, int timeoutMs);
// handover_send to the socket at path.
int handover_send_to(const std::string &path, const std::string &cmdLine, const std::string &token,
                     int timeoutMs);
