// Stand-in for the client program in test bundles: records each start and its
// arguments as one line of "$KY_TEST_TMP/teko-started.txt".
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *tmp = getenv("KY_TEST_TMP");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/teko-started.txt";
    std::string line = "started argc=" + std::to_string(argc - 1);
    for (int i = 1; i < argc; ++i)
        line += std::string(" [") + argv[i] + "]";
    line += "\n";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return 1;
    const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
    return written == ssize_t(line.size()) ? 0 : 1;
}
