#include <cstdio>
int main() {
  std::puts("the example host is not built yet");
  return 0;
}
