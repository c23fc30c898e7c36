#include "demo/Demo.h"

void Demo::initPartThree() {}

void Demo::renderPartThree() {}
