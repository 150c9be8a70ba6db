// Program entry of the veskar client.
#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("veskar\n");
    return 0;
}
