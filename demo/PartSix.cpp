#include "demo/Demo.h"

void Demo::initPartSix() {}

void Demo::renderPartSix() {}
