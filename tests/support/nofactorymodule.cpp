// SPDX-License-Identifier: GPL-3.0-or-later
// A loadable module without the factory of the trend window or of the TCP
// transport, for the tests of a wrong module in its place.
extern "C" __attribute__((visibility("default"))) int sensortool_not_a_window() {
    return 0;
}
