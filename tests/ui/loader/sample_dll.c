/* A DLL without the C runtime for the loader's tests: it imports only what host.def lists, needs
   relocation for `pointer`, and tells the host about attach and detach. */

__declspec(dllimport) int HostAdd(int a, int b);
__declspec(dllimport) int HostScale(int a);
__declspec(dllimport) void HostNotify(void* base, unsigned reason);

static int value = 42;
int* volatile pointer = &value;

__declspec(dllexport) int Weighted(int a1, int a2, int a3, int a4, int a5, int a6, int a7,
                                   int a8, int a9, int a10, int a11, int a12, int a13, int a14,
                                   int a15) {
  return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 + 10 * a10 +
         11 * a11 + 12 * a12 + 13 * a13 + 14 * a14 + 15 * a15;
}

__declspec(dllexport) int AddThroughHost(int a, int b) { return HostAdd(a, b); }

__declspec(dllexport) int ScaleThroughHost(int a) { return HostScale(a); }

__declspec(dllexport) int ReadThroughPointer(void) { return *pointer; }

int DllEntry(void* base, unsigned reason, void* reserved) {
  (void)reserved;
  HostNotify(base, reason);
  return 1;
}
