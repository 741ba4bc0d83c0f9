// Seekwell: file kinds and finding a file.
#pragma once
