// A rectangle of four doubles, as the picture container and the page setup
// give edges.
#pragma once

// Four doubles in the order top, left, bottom, right.
struct afs_pci_float_rect {
    double top, left, bottom, right;
};
