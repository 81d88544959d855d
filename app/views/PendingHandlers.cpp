// The launchers of the delete dialog, the chart window and the two prints
// come with those windows; until then a click does nothing. Delete each
// definition here when its real one lands.
#include "shell/Form1.h"

void Form1::view1_Click() {}
void Form1::print1_Click() {}
void Form1::print2_Click() {}
