#include "demo/Demo.h"

void Demo::initPartFour() {}

void Demo::renderPartFour() {}
