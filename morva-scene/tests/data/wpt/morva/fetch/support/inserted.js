window.insertedScriptRan = (window.insertedScriptRan || 0) + 1;
