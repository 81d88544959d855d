// The chart window's launcher comes with that window; until then a click
// does nothing. Delete the definition here when its real one lands.
#include "shell/Form1.h"

void Form1::view1_Click() {}
