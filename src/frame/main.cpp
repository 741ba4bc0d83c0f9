// The process entry of xryl (also run as xiniryl and xvirryl).
#include "frame/run.h"

int main(int argc, char** argv) {
  xryl::maininit(argc, argv);
  xryl::mainbody();
}
