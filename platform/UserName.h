#pragma once
// Who is logged in, for the records that name the technician.
#include <QString>

namespace zumir {

// The system's name of the user running the program: the login name of the real user
// (getpwuid_r; GetUserNameW on Windows), else the USER or USERNAME variable; empty when none
// is known.
QString SystemUserName();

} // namespace zumir
