#ifndef GREETINGS_H
#define GREETINGS_H

// What the two programs write, on every platform.

#include <string>

inline const std::string greet_text = "My first Program";
inline const std::string keygreet_text = "My First Program";

#endif
