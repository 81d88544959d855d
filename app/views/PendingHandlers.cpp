// The launchers of the delete dialog and the chart window come with those
// windows; until then a click does nothing. Delete each
// definition here when its real one lands.
#include "shell/Form1.h"

void Form1::del1_Click() {}
void Form1::view1_Click() {}
