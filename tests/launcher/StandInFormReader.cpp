// Stands in for the form reader in the launcher's tests: leaves field images of several fields in
// its working directory, as Extract Data would, and notes that it ran.
#include <fstream>

int main() {
    for (const char* name : {"Address_0.tif", "Address_12.tif", "Name_0.tif", "Pin_5.tif", "Signature_0.tif"})
        std::ofstream(name) << "field image";
    std::ofstream("form-reader-ran") << "yes";
    return 3;  // the launcher does not look at it
}
