#include "system/app/Application.h"

int main() { return Application::run(); }
