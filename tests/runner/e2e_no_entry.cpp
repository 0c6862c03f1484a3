// A library that looks like the App library but lacks its entry point.
extern "C" __attribute__((visibility("default"))) int quorvel_app_start()
{
    return 0;
}
