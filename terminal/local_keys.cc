// The local keyboard's waiting key, looked at without taking it.
#include "terminal/local_keys.h"

#include "platform/keyboard/keyboard.h"

bool LocalKeyWaiting() { return KeyPressed(); }
