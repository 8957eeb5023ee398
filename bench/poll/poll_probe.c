/* The status poll's peer: the smallest process that makes the identical request at the same
 * cadence. One libcurl easy handle with the options the program's client sets (HTTP/1.1, gzip
 * offered, the stall guard, redirects up to five, certificates checked against one CA file), the URL
 * set once, the body collected under the same 10 MiB cap and scanned for the same marker, then a
 * sleep. The kept handle keeps the connection, as the program's does.
 *
 *     bench_poll_probe URL CA_FILE ATTEMPTS INTERVAL_MS
 */
#define _GNU_SOURCE
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct body {
    char* data;
    size_t size;
    size_t capacity;
};

static size_t on_bytes(char* data, size_t size, size_t count, void* user) {
    struct body* b = user;
    size_t length = size * count;
    if (b->size + length > 10485760)
        return 0;
    if (b->size + length > b->capacity) {
        size_t grown = b->capacity ? b->capacity * 2 : 256;
        while (grown < b->size + length) grown *= 2;
        char* bigger = realloc(b->data, grown);
        if (bigger == NULL)
            return 0;
        b->data = bigger;
        b->capacity = grown;
    }
    memcpy(b->data + b->size, data, length);
    b->size += length;
    return length;
}

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    long attempts = atol(argv[3]);
    long interval_ms = atol(argv[4]);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    struct body b = {0};
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "probe (libcurl)");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CAINFO, argv[2]);
    curl_easy_setopt(easy, CURLOPT_CAPATH, NULL);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_bytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &b);
    curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
    static const char marker[] = "\"state\":\"";
    long found = 0;
    for (long i = 0; i < attempts; ++i) {
        b.size = 0;
        if (curl_easy_perform(easy) == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (status < 400 && memmem(b.data, b.size, marker, sizeof marker - 1) != NULL)
                ++found;
        }
        struct timespec pause = {interval_ms / 1000, (interval_ms % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    curl_easy_cleanup(easy);
    free(b.data);
    return found == attempts ? 0 : 1;
}
