// The verifier's file system is its own: before main() runs, the replay named on the command line
// (or standard input, for "-") is copied in from the host's as /replay. When it cannot be read,
// this says why and /replay is missing.
// This Emscripten would load the WebAssembly with fetch() wherever there is one, and Node's cannot
// read a file: it is read here.
Module.wasmBinary =
    require('fs').readFileSync(require('path').join(__dirname, 'orbit-rush-verify.wasm'));

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var args = process.argv.slice(2);
  if (args.length !== 1 || args[0] === '--build-id') return;
  try {
    FS.writeFile('/replay', require('fs').readFileSync(args[0] === '-' ? 0 : args[0]));
  } catch (e) {
    process.stderr.write('orbit-rush-verify: cannot read ' + args[0] + ': ' + e.message + '\n');
  }
});
