// Whether a key waits at the local keyboard, without taking it.
#pragma once

bool LocalKeyWaiting();
