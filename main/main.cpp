/*
 * Hands the command line to Launcher::run and exits with the status it returns.
 */
#include "Launcher.h"

int main(int argc, char* argv[]) {
    return Launcher::run(argc, argv);
}
