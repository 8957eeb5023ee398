#pragma once
// The second launch's side of the socket.

#include <string>
#include <string_view>

namespace zuva::instance {

enum class SendOutcome {
    NotConnected,  // nobody listens at the path: no running instance can take the launch
    OtherUser,     // another user id holds the socket: nothing was sent to it
    Acknowledged,  // the running instance has handled the text
    Unanswered,    // connected, but the instance closed, refused or did not answer in time
};

// Connects to the socket, checks that the listener runs as this process's user id (SO_PEERCRED),
// writes one hand-off message with `text` and waits for the answer.
[[nodiscard]] SendOutcome send_hand_off(const std::string& socket_path, std::string_view text);

}  // namespace zuva::instance
