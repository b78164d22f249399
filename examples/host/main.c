#include <pdaselect/pdaselect.h>
#include <stdio.h>

/* host FIRM_FOLDER EMPLOYEE_ID: the PDA Data Selection for that employee on that firm. */
int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FIRM_FOLDER EMPLOYEE_ID\n", argv[0]);
        return 2;
    }
    printf("Calling pdaselect %s.\n", PDASELECT_VERSION);
    fflush(stdout);
    HandheldDataSelection(argv[1], argv[2], "1 = 1", "1 = 1");
    printf("HandheldDataSelection returned.\n");
    return 0;
}
