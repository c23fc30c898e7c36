#include "demo/Demo.h"

void Demo::initPartTwo() {}

void Demo::renderPartTwo() {}
