/* Test helper: writes its arguments (after the program name), each followed by a zero byte, to the
   file named by ARGV_RECORD_FILE. The file appears whole, through a rename. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    const char* out = getenv("ARGV_RECORD_FILE");
    if (!out)
        return 2;
    char part[4096];
    snprintf(part, sizeof part, "%s.part", out);
    FILE* file = fopen(part, "wb");
    if (!file)
        return 3;
    for (int i = 1; i < argc; ++i) {
        fputs(argv[i], file);
        fputc('\0', file);
    }
    fclose(file);
    return rename(part, out) == 0 ? 0 : 4;
}
