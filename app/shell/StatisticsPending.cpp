// The statistics buttons' handlers come with the reading statistics; until
// then a click does nothing. Delete each definition here when its real one
// lands (a duplicate definition is a link error, never a silent stand-in).
#include "shell/Form1.h"

void Form1::AVG101_Click() {}
void Form1::MAX101_Click() {}
void Form1::MIN101_Click() {}
void Form1::MAX102_Click() {}
void Form1::MIN102_Click() {}
void Form1::AVG201_Click(std::int16_t) {}
void Form1::MAX201_Click(std::int16_t) {}
void Form1::MIN201_Click(std::int16_t) {}
void Form1::MAX202_Click(std::int16_t) {}
void Form1::MIN202_Click(std::int16_t) {}
void Form1::AVG301_Click(std::int16_t) {}
void Form1::MAX301_Click(std::int16_t) {}
void Form1::MIN301_Click(std::int16_t) {}
void Form1::MAX302_Click(std::int16_t) {}
void Form1::MIN302_Click(std::int16_t) {}
