// Bundles the library with the platform entry into one minified classic script:
//   node build.mjs <entry.js> <output.js> <node_modules folder>
// The build tools come from the node_modules folder the bootstrap filled, not from beside this file.
import { createRequire } from 'node:module';
import path from 'node:path';

const [entry, output, nodeModules] = process.argv.slice(2);
if (!entry || !output || !nodeModules) {
  console.error('usage: node build.mjs <entry.js> <output.js> <node_modules folder>');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(nodeModules), 'resolver.js'));
const esbuild = require('esbuild');

await esbuild.build({
  entryPoints: [entry],
  outfile: output,
  bundle: true,
  minify: true,
  format: 'iife',
  // The engine's V8 10.2 is Chrome 102's.
  target: 'chrome102',
  charset: 'ascii',
  legalComments: 'none',
  nodePaths: [path.resolve(nodeModules)],
  logLevel: 'warning',
});
