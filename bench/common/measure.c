/* Runs one command as a whole process and prints what the kernel accounted for it, on one line:
 *
 *     bench_measure COMMAND [ARG ...]
 *     -> wall=SECONDS user=SECONDS sys=SECONDS maxrss_kib=N nvcsw=N nivcsw=N status=N
 *
 * The wall time runs from just before fork to the reaping of the child. The figures come from
 * wait4's rusage of that one child. This process stays small on purpose: a child's peak memory
 * starts at its parent's high-water mark at fork (the kernel carries it over exec), so measuring
 * from a large process (a benchmark holding a 100 MiB file, a Python interpreter) would report the
 * parent's size as the child's. The command's output goes to /dev/null. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double seconds(struct timeval t) {
    return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: bench_measure COMMAND [ARG ...]\n");
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 1;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) {
        perror("wait4");
        return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("wall=%.6f user=%.6f sys=%.6f maxrss_kib=%ld nvcsw=%ld nivcsw=%ld status=%d\n", wall,
           seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, usage.ru_nvcsw, usage.ru_nivcsw,
           code);
    return 0;
}
