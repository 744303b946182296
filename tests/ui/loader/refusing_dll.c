/* A DLL without the C runtime whose entry point refuses to attach, after telling the host where
   it was mapped. */

__declspec(dllimport) void HostNotify(void* base, unsigned reason);

__declspec(dllexport) int Unused(void) { return 1; }

int DllEntry(void* base, unsigned reason, void* reserved) {
  (void)reserved;
  HostNotify(base, reason);
  return 0;
}
