#include "demo/Demo.h"

void Demo::initPartOne() {}

void Demo::renderPartOne() {}
