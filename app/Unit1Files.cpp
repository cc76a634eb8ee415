// The settings file commands.
#include "app/Unit1.h"

void TForm1::Button3Click() {}
void TForm1::Button4Click() {}
