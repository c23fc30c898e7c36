#include "demo/Demo.h"

void Demo::initPartFive() {}

void Demo::renderPartFive() {}
