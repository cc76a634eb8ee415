// The console link commands.
#include "app/Unit1.h"

void TForm1::ConnectConsole() {}
bool TForm1::ReadConsole() { return false; }
void TForm1::Button5Click() { ConnectConsole(); }
void TForm1::Button6Click() {}
void TForm1::Button1Click() {}
void TForm1::Button2Click() {}
