// The program: loading the main window is the whole start-up.
#include "forms/Runtime.h"
#include "shell/Form1.h"

int main(int argc, char** argv) {
  return forms::runApplication(argc, argv, [] { Form1::instance().Show(); });
}
