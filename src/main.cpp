/*
 * Hands all control to runApplication, which never returns.
 */
#include "lib/run_application.h"

int main() { app::runApplication(); }
