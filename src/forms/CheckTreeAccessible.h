#pragma once

// Gives screen readers an interface of their own for every check-box tree view: the view is a
// tree whose children are a hidden column header and then its rows, numbered as the view's own
// focus events number them. Each row tells its box and its state, and whether its node has
// children and is open, which the view's list of rows cannot tell through the model; a row
// with a box can be toggled as by the user's Space. Installing more than once installs once.
void InstallCheckTreeAccessibility();
