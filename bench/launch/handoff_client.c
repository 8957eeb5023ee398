/* The second launch's peer: the least a process can do to hand a launch to the running instance.
 * It connects to the instance socket, writes one hand-off (the same framing and text as the
 * program: tag 1542, length, "working folder|arguments" with its NUL) and waits for the one-byte
 * acknowledgement.
 *
 *     bench_launch_handoff_client SOCKET_PATH PROGRAM_PATH [ARG ...]
 *
 * Exit 0 once acknowledged, 1 otherwise. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static void put_le32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = (unsigned char)(value >> (8 * i));
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    char folder[4096];
    if (getcwd(folder, sizeof folder) == NULL)
        folder[0] = '\0';
    static unsigned char message[65536];
    size_t length = 8;
    size_t piece = strlen(folder);
    if (length + piece >= sizeof message)
        return 1;
    memcpy(message + length, folder, piece);
    length += piece;
    for (int i = 2; i < argc; ++i) {
        piece = strlen(argv[i]);
        if (length + 1 + piece + 1 >= sizeof message)
            return 1;
        message[length++] = '|';
        memcpy(message + length, argv[i], piece);
        length += piece;
    }
    message[length++] = '\0';
    put_le32(message, 1542);
    put_le32(message + 4, (uint32_t)(length - 8));

    struct sockaddr_un address = {.sun_family = AF_UNIX};
    if (strlen(argv[1]) >= sizeof address.sun_path)
        return 1;
    strcpy(address.sun_path, argv[1]);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0)
        return 1;
    if (send(fd, message, length, MSG_NOSIGNAL) != (ssize_t)length)
        return 1;
    unsigned char answer = 0;
    return recv(fd, &answer, 1, 0) == 1 && answer == 0x06 ? 0 : 1;
}
